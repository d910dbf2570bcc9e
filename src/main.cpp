// Entry point of the desktop program. Command-line arguments are not read.
#include "app/run_shell.hpp"

int main() { return kistenbote::app::runShell(); }
