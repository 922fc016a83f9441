// The records of a sorted copy, read and taken apart on a thread of their own while the part
// that reads them lays out its rows and writes them, so the report uses a second core. The
// records go over in batches, a few at a time, so the memory stays bounded however many there
// are. They come in the order of the file, read to its end as the parts read it (a Ctrl-Z ends
// it); a failure of the reading comes after the records before it.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "text/batch_pipe.h"
#include "text/text_file.h"

namespace zebu {

namespace batched {

// The items of a batch, and the batches in flight, between a reading thread and the thread that
// takes what it reads: few hand-overs, each of which may wake a thread that slept (tens of
// microseconds on a virtual machine), so large batches, two of them, one filled while the other
// is taken.
inline constexpr size_t kItemsPerBatch = 4096;
inline constexpr size_t kBatchesInFlight = 2;

// Items that go over between threads together: each batch on cache lines of its own, so that a
// thread fills one while another takes from the next.
template <typename Item>
struct alignas(64) Batch {
    std::vector<Item> items;  // kept from one filling to the next, with their texts
    size_t count = 0;         // of them filled
};

// Fills `batch` with up to `size` items, each made in its place by `make`, which gives false
// when there is none left; true when the items ended.
template <typename Item, typename Make>
bool Fill(Batch<Item>& batch, size_t size, Make make) {
    batch.count = 0;
    if (batch.items.size() < size) batch.items.resize(size);
    while (batch.count < size) {
        if (!make(batch.items[batch.count])) return true;
        ++batch.count;
    }
    return false;
}

// The taking side: the items of the batch in hand, one after another, then the next batch's.
template <typename Item>
class Cursor {
  public:
    // The next item, valid until the next call; null after the last. A failure of the filling
    // is thrown here.
    const Item* Next(BatchPipe<Batch<Item>>& pipe) {
        while (next_ == count_) {
            if (ended_) return nullptr;
            Batch<Item>* batch = pipe.Take();
            ended_ = batch == nullptr;
            items_ = batch != nullptr ? batch->items.data() : nullptr;
            next_ = 0;
            count_ = batch != nullptr ? batch->count : 0;
        }
        return &items_[next_++];
    }

  private:
    const Item* items_ = nullptr;  // of the batch in hand
    size_t next_ = 0;
    size_t count_ = 0;
    bool ended_ = false;
};

}  // namespace batched

template <typename Record>
class SortedRecords {
  public:
    // Reads one record into its place, and may lay out there what the part makes of it: that
    // work is done on the reading thread too.
    using ReadRecord = std::function<void(TextReader&, Record&)>;

    // Reads the records of `in`, which must outlive this object and is not to be used by
    // anyone else meanwhile, each with `read`.
    SortedRecords(TextReader& in, ReadRecord read)
        : in_(in),
          read_(std::move(read)),
          pipe_(batched::kBatchesInFlight,
                [this](Batch& batch) { return Fill(in_, read_, batch); }) {}
    // A copy still being written (TextReader::Follow) is let go first, so that the reading thread
    // stops at once.
    ~SortedRecords() { LetGo(); }
    void LetGo() { in_.StopFollowing(); }

    // The next record, valid until the next call; null after the last. A failure of the reading
    // is thrown here.
    const Record* Next() { return taken_.Next(pipe_); }

  private:
    using Batch = batched::Batch<Record>;

    static bool Fill(TextReader& in, const ReadRecord& read, Batch& batch) {
        return batched::Fill(batch, batched::kItemsPerBatch, [&](Record& record) {
            if (in.AtEndOfFile()) return false;
            read(in, record);
            return true;
        });
    }

    alignas(64) batched::Cursor<Record> taken_;  // the part's side, on a cache line of its own
    TextReader& in_;                             // the reading thread's
    const ReadRecord read_;
    BatchPipe<Batch> pipe_;                      // last: its thread starts filling at once
};

// The records of a sorted copy read on one thread (SortedRecords) and laid out on another, which
// takes them in order and hands its rows on in batches of their own: for a part whose rows cost
// about as much to lay out as its records to read, so that the reading, the laying out and the
// part's own work share the cores. The rows come in the order of the records; a failure of the
// reading comes after the rows before it.
template <typename Record, typename Row>
class LaidOutRecords {
  public:
    using ReadRecord = typename SortedRecords<Record>::ReadRecord;
    // Lays out the row of a record into its place, on the laying-out thread.
    using LayOut = std::function<void(const Record&, Row&)>;

    // Reads the records of `in` (as SortedRecords does) with `read` and lays each out with
    // `lay_out`.
    LaidOutRecords(TextReader& in, ReadRecord read, LayOut lay_out)
        : records_(in, std::move(read)),
          lay_out_(std::move(lay_out)),
          pipe_(batched::kBatchesInFlight, [this](Batch& batch) { return Fill(batch); }) {}
    // The reading is let go before the laying-out thread, which may wait for it, is stopped.
    ~LaidOutRecords() { records_.LetGo(); }

    // The next row, valid until the next call; null after the last. A failure of the reading is
    // thrown here.
    const Row* Next() { return taken_.Next(pipe_); }

  private:
    using Batch = batched::Batch<Row>;

    // Runs on the laying-out thread, the only one that takes records.
    bool Fill(Batch& batch) {
        return batched::Fill(batch, batched::kItemsPerBatch, [this](Row& row) {
            const Record* record = records_.Next();
            if (record == nullptr) return false;
            lay_out_(*record, row);
            return true;
        });
    }

    alignas(64) batched::Cursor<Row> taken_;  // the part's side, on a cache line of its own
    // The laying-out thread's; the reading stops after it (the members end in reverse order).
    SortedRecords<Record> records_;
    const LayOut lay_out_;
    BatchPipe<Batch> pipe_;  // last: its thread starts taking records at once
};

}  // namespace zebu
