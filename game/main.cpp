// The game's entry point.
#include "game/app.h"

int main() { return lumovar::RunLumovar(); }
