// The game takes no command line.
#include "app/game_app.h"

int main() { return RunGame(); }
