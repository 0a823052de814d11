#include "lib.hpp"

int main() { shell::run(); }
