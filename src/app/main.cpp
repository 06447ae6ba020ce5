/*
 * Program entry point: passes the arguments to runMain and returns its exit status.
 */
#include "app/app.h"

int main(int argc, char** argv) { return lx::runMain(argc, argv); }
