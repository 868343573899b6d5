#include "installer/pwboot.h"

int main(int argc, char** argv) {
    pw::run_process(pwboot::program_info, argc, argv, pwboot::run);
}
