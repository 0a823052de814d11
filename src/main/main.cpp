/*
 * Hands control to shell::run, and exits with 0 after it returns.
 */
#include "lib/lib.hpp"

int main() {
    shell::run();
}
