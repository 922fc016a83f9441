#!/usr/bin/env python3
"""The page (HTML=) and the data for scripts (JSON=) of a real run of the built zebu.

    web_outputs_test.py data|browser|tidy ZEBU EXAMPLES_DIR

data     the JSON parses strictly; its activity per day and per hour adds up to the report's
         TOTALS rows; every Part I row is the data file's row; the report and the data file are
         those of the same run without HTML= and JSON=; a run that fails keeps the old files.
browser  the page in headless Chromium with JavaScript off: its text holds every Part I node and
         the TOTALS figures, the hostile file names are text and add no element, and the
         screenshots at 1280x800 and 360x800 are drawn.
tidy     Debian's tidy finds no error in the page.

A check whose tool is not installed is skipped (status 77) with the reason.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from html.parser import HTMLParser

SKIPPED = 77
HOSTILE_FILES = ['<script>alert(1)</script>.ZIP', '"><img src=x onerror=alert(1)>']
HOSTILE_NAME = '<script>alert(2)</script> & "Friends"'  # the BBS name, as ZEBU_SYSTEM_NAME gives it

failures = []


def fail(message):
    failures.append(message)
    print('FAIL: ' + message)


def log_line(mark, time, message):
    return '%s %s  %s' % (mark, time, message)


def fixture_log(examples_dir):
    """The example log, then a day of two sessions that receive files with hostile names, a day
    header whose date cannot be read (it joins that day) and a cost line."""
    with open(os.path.join(examples_dir, 'FD.LOG'), 'rb') as f:
        log = f.read()
    lines = [
        '----------  Sun 07 Jul 91, FD 2.02',
        log_line('+', '21:00:00', 'Calling Hostile Place, 7:7/7, 555-1234'),
        log_line('=', '21:00:10', 'CONNECT 9600'),
        log_line('*', '21:00:20', 'Sent C:\\FD\\OUTBOUND\\00070007.MO0; 4096 bytes, 1024 cps'),
        log_line('*', '21:00:30', 'Rcvd C:\\FD\\INBOUND\\%s; 2000 bytes, 1000 cps' % HOSTILE_FILES[0]),
        log_line('+', '21:01:00', 'Mail transfer completed'),
        '----------  Xyz 99 Foo 91, FD 2.02',
        log_line('+', '22:00:00', 'Calling Hostile Place, 7:7/8, 555-1235'),
        log_line('=', '22:00:10', 'CONNECT 2400'),
        log_line('*', '22:00:30', 'Rcvd C:\\FD\\INBOUND\\%s; 3000 bytes, 300 cps' % HOSTILE_FILES[1]),
        log_line('+', '22:01:00', 'Mail transfer completed'),
        log_line('$', '22:01:05', 'To 7:7/8, 1:05, 120'),
        log_line('+', '23:59:00', 'Mailer down'),
    ]
    return log + ''.join(line + '\r\n' for line in lines).encode('cp437')


def run_zebu(zebu, directory, *arguments):
    environment = dict(os.environ, ZEBU_SYSTEM_NAME=HOSTILE_NAME)
    result = subprocess.run([zebu] + list(arguments), cwd=directory, capture_output=True,
                            env=environment, timeout=120)
    return result.returncode, result.stdout.decode('utf-8', 'replace'), \
        result.stderr.decode('utf-8', 'replace')


def read(path, mode='rb'):
    with open(path, mode) as f:
        return f.read()


def web_run(zebu, examples_dir, work):
    """A run with the page, the data and the data file; returns the directory."""
    directory = os.path.join(work, 'web')
    os.makedirs(directory)
    with open(os.path.join(directory, 'FD.LOG'), 'wb') as f:
        f.write(fixture_log(examples_dir))
    status, out, err = run_zebu(zebu, directory, '-D', 'HTML=page.html', 'JSON=data.json')
    if status != 0:
        print(out + err)
        sys.exit('FAIL: the run with HTML= and JSON= ended with status %d' % status)
    return directory


def strict_json(text):
    def no_constant(name):
        raise ValueError('not JSON: ' + name)

    def no_repeats(pairs):
        keys = [key for key, _ in pairs]
        if len(keys) != len(set(keys)):
            raise ValueError('a member named twice: %r' % keys)
        return dict(pairs)

    return json.loads(text, parse_constant=no_constant, object_pairs_hook=no_repeats)


def part_rows(part):
    """A part's rows as objects named by its columns; a row's one element more, where its layout
    broke, is its text."""
    columns = part['columns'] + ['text']
    return [dict(zip(columns, row)) for row in part['rows']]


def report_totals(report):
    """The figures of the report's two TOTALS rows, as whole numbers (minutes apart)."""
    rows = [line for line in report.split('\r\n') if line[1:8] == ' TOTALS']
    if len(rows) != 2:
        sys.exit('FAIL: the report has %d TOTALS rows' % len(rows))
    cells = [row[1:-1].split()[1:] for row in rows]
    number = lambda cell: int(cell.replace(',', ''))
    one = [number(cell) for cell in cells[0][:6]]
    two = [number(cell) for cell in cells[1][:4]]
    return ({'calls_out': one[0], 'connects': one[1], 'calls_in': one[2], 'bytes_out': one[3],
             'bytes_in': one[4], 'cps': one[5]},
            {'transfers': two[0], 'bytes_out': two[1], 'bytes_in': two[2], 'cps': two[3]})


def check_data(zebu, examples_dir, work):
    directory = web_run(zebu, examples_dir, work)
    try:
        data = strict_json(read(os.path.join(directory, 'data.json')).decode('utf-8'))
    except ValueError as error:
        sys.exit('FAIL: the data is no JSON: %s' % error)
    report = read(os.path.join(directory, 'ZEBURpt.Txt')).decode('cp437')
    part_one, part_two = report_totals(report)

    # The data's totals are the report's.
    for name, value in part_one.items():
        if data['part_one']['totals'][name] != value:
            fail('Part I totals %s: %r, the report %r' % (name, data['part_one']['totals'][name], value))
    for name, value in part_two.items():
        if data['part_two']['totals'][name] != value:
            fail('Part II totals %s: %r, the report %r' % (name, data['part_two']['totals'][name], value))

    # The activity per day and per hour adds up to the report's totals.
    per_day = data['activity_per_day']
    per_hour = data['activity_per_hour']
    tables = {
        'per day': per_day['days'] + [per_day['undated'], per_day['other_days']],
        'per hour': per_hour['hours'] + [per_hour['no_hour']],
    }
    expected = {'calls_out': part_one['calls_out'], 'calls_in': part_one['calls_in'],
                'message_bytes_out': part_one['bytes_out'], 'message_bytes_in': part_one['bytes_in'],
                'file_bytes_out': part_two['bytes_out'], 'file_bytes_in': part_two['bytes_in']}
    for table, rows in tables.items():
        for name, total in expected.items():
            found = sum(row[name] for row in rows)
            if found != total:
                fail('activity %s: %s adds up to %d, the report has %d' % (table, name, found, total))
    if len(per_hour['hours']) != 24:
        fail('%d hours' % len(per_hour['hours']))
    days = [row['date'] for row in per_day['days']]
    if days != ['1991-07-04', '1991-07-05', '1991-07-06', '1991-07-07']:
        fail('days %r' % days)
    if per_day['days'][-1]['file_bytes_in'] != 5000:
        fail('the header without a readable date did not join the day before: %r' % per_day['days'][-1])

    # Every Part I row is the data file's row.
    records = read(os.path.join(directory, 'ZEBURpt.Dat')).decode('cp437').split('\r\n')[:-1]
    rows = part_rows(data['part_one'])
    if len(records) != len(rows):
        fail('%d data file rows, %d Part I rows in the data' % (len(records), len(rows)))
    names = ['calls_out', 'connects', 'calls_in', 'bytes_out', 'bytes_in', 'seconds_out',
             'seconds_in', 'bytes', 'seconds', 'cps']
    for record, row in zip(records, rows):
        fields = record.split(',')
        if fields[0].rstrip() != row['node']:
            fail('node %r, the data file %r' % (row['node'], fields[0]))
        for name, field in zip(names, fields[1:11]):
            if int(field) != row[name]:
                fail('%s %s: %r, the data file %r' % (row['node'], name, row[name], field))
        if abs(float(fields[11]) - row['minutes']) > 5e-7 * max(1.0, abs(row['minutes'])):
            fail('%s minutes: %r, the data file %r' % (row['node'], row['minutes'], fields[11]))

    if data['system_name'] != HOSTILE_NAME:
        fail('the system name is %r' % data['system_name'])
    files = [row['file'] for row in part_rows(data['part_two'])]
    for stored in ('<script>aler', '><img src=x'):
        if stored not in files:
            fail('the file name %r is not in Part II: %r' % (stored, files))

    # The same run without the page and the data writes the same report and data file.
    plain = os.path.join(work, 'plain')
    os.makedirs(plain)
    shutil.copy(os.path.join(directory, 'FD.LOG'), plain)
    status, out, err = run_zebu(zebu, plain, '-D')
    for name in ('ZEBURpt.Txt', 'ZEBURpt.Dat'):
        if status != 0 or read(os.path.join(plain, name)) != read(os.path.join(directory, name)):
            fail('%s differs from the run without HTML= and JSON=' % name)

    # A run that fails (its data cannot be written) keeps every old output and leaves nothing.
    before = {name: read(os.path.join(directory, name)) for name in sorted(os.listdir(directory))}
    status, out, err = run_zebu(zebu, directory, '-D', 'HTML=page.html', 'JSON=nowhere/data.json')
    if status != 1:
        fail('a data file in a missing directory: status %d' % status)
    after = {name: read(os.path.join(directory, name)) for name in sorted(os.listdir(directory))}
    if after != before:
        fail('a failed run changed the directory: %r' % sorted(set(after) ^ set(before)))


class PageReader(HTMLParser):
    """The elements of a page and its text outside style and title."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.attributes = []
        self.text = []
        self.skipping = 0

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        self.attributes += [name for name, _ in attrs]
        if tag in ('style', 'title'):
            self.skipping += 1

    def handle_endtag(self, tag):
        if tag in ('style', 'title'):
            self.skipping -= 1

    def handle_data(self, data):
        if not self.skipping:
            self.text.append(data)


def chromium(work, *arguments):
    """Headless Chromium with a fresh profile in which JavaScript is blocked."""
    profile = tempfile.mkdtemp(dir=work)
    os.makedirs(os.path.join(profile, 'Default'))
    with open(os.path.join(profile, 'Default', 'Preferences'), 'w') as f:
        json.dump({'profile': {'default_content_setting_values': {'javascript': 2}}}, f)
    command = ['chromium', '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
               '--no-first-run', '--disable-background-networking', '--disable-component-update',
               '--disable-sync', '--hide-scrollbars', '--user-data-dir=' + profile] + list(arguments)
    result = subprocess.run(command, capture_output=True, timeout=120)
    return result.stdout.decode('utf-8', 'replace')


def png_pixels(path):
    """The pixels of an 8-bit RGB or RGBA PNG without interlacing, as rows of bytes."""
    data = read(path)
    position, chunks = 8, {}
    while position < len(data):
        length, kind = struct.unpack('>I4s', data[position:position + 8])
        chunks.setdefault(kind, b'')
        chunks[kind] += data[position + 8:position + 8 + length]
        position += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', chunks[b'IHDR'])
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit('FAIL: a screenshot in a PNG form this test does not read')
    step = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(chunks[b'IDAT']), width * step, [], None
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        up = previous or bytearray(stride)
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            corner = up[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up[x]) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up[x]) // 2) & 255
            elif kind == 4:
                p = left + up[x] - corner
                pa, pb, pc = abs(p - left), abs(p - up[x]), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up[x] if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, step, rows


def check_browser(zebu, examples_dir, work):
    if shutil.which('chromium') is None:
        print('skipped: chromium is not installed (Debian package chromium)')
        sys.exit(SKIPPED)
    # JavaScript is off: the script of a control page does not run.
    control = os.path.join(work, 'control.html')
    with open(control, 'w') as f:
        f.write('<!DOCTYPE html><title>t</title><p id="p">static</p>'
                '<script>document.getElementById("p").textContent = "script ran"</script>')
    if 'static' not in chromium(work, '--dump-dom', 'file://' + control):
        sys.exit('FAIL: JavaScript is not off in the browser')

    directory = web_run(zebu, examples_dir, work)
    page = os.path.join(directory, 'page.html')
    data = strict_json(read(os.path.join(directory, 'data.json')).decode('utf-8'))
    dom = chromium(work, '--dump-dom', 'file://' + page)
    reader = PageReader()
    reader.feed(dom)
    text = ' '.join(reader.text)
    if len(dom) < 1000:
        sys.exit('FAIL: the browser shows no page: %r' % dom[:300])

    for row in part_rows(data['part_one']):
        if row['node'] not in text:
            fail('the node %s is not shown' % row['node'])
    report = read(os.path.join(directory, 'ZEBURpt.Txt')).decode('cp437')
    for row in [line for line in report.split('\r\n') if line[1:8] == ' TOTALS']:
        for figure in row[1:-1].split()[1:]:
            if figure not in text:
                fail('the TOTALS figure %s is not shown' % figure)
    for stored in ('<script>aler', '><img src=x', HOSTILE_NAME):
        if stored not in text:
            fail('the file name %r is not shown as text' % stored)
    for tag in ('script', 'img', 'iframe', 'object', 'embed', 'link'):
        if tag in reader.tags:
            fail('the page holds a <%s> element' % tag)
    handlers = [name for name in reader.attributes if name.startswith('on')]
    if handlers:
        fail('the page holds event handler attributes: %r' % handlers)

    for width in (1280, 360):
        shot = os.path.join(work, 'shot-%d.png' % width)
        chromium(work, '--screenshot=' + shot, '--window-size=%d,800' % width, 'file://' + page)
        if not os.path.exists(shot):
            fail('no screenshot at %d pixels' % width)
            continue
        _, step, rows = png_pixels(shot)
        colours = set()
        for line in rows[::4]:
            for x in range(0, len(line), step * 4):
                colours.add(bytes(line[x:x + 3]))
        if len(colours) < 8:
            fail('the screenshot at %dx800 is blank: %d colours' % (width, len(colours)))


def check_tidy(zebu, examples_dir, work):
    if shutil.which('tidy') is None:
        print('skipped: tidy is not installed (Debian package tidy)')
        sys.exit(SKIPPED)
    directory = web_run(zebu, examples_dir, work)
    result = subprocess.run(['tidy', '-q', '-e', '-utf8', os.path.join(directory, 'page.html')],
                            capture_output=True, timeout=120)
    print(result.stderr.decode('utf-8', 'replace'))
    if result.returncode >= 2:
        fail('tidy finds errors in the page')


def main():
    checks = {'data': check_data, 'browser': check_browser, 'tidy': check_tidy}
    if len(sys.argv) != 4 or sys.argv[1] not in checks:
        sys.exit('usage: web_outputs_test.py data|browser|tidy ZEBU EXAMPLES_DIR')
    work = tempfile.mkdtemp(prefix='zebu-web-')
    try:
        checks[sys.argv[1]](os.path.abspath(sys.argv[2]), sys.argv[3], work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(1)
    print('the %s checks pass' % sys.argv[1])


if __name__ == '__main__':
    main()
