#include "programmer/pwtune.h"

int main(int argc, char** argv) {
    pw::run_process(pwtune::program_info, argc, argv, pwtune::run);
}
