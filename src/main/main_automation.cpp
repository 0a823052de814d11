#include "lib/lib.hpp"

// The same application, drivable by WebKitWebDriver; built for tests only.
int main() {
    shell::run_for_automation();
}
