// zebusplt: splits the report in the current directory into one file per report part.
#include <iostream>

#include "split/splitter.h"

int main() {
    int status = zebu::RunSplitter(".", std::cout);
    std::cout.flush();
    return status;
}
