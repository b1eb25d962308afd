#include "lib.h"

int main(int argc, char** argv) { return tarvelo::run_desktop(argc, argv); }
