// Melvora: piano practice program. The executable only starts the application shell.
#include "app/MelvoraApp.h"

int main(int argc, char** argv) {
    return MelvoraMain(argc, argv);
}
