// The Melvora window program (started by the melvora command): only starts the application shell.
#include "app/MelvoraApp.h"

int main(int argc, char** argv) {
    return MelvoraMain(argc, argv);
}
