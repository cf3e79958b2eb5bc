// Skeleton bodies of the credits overlay; its owner replaces them.
#include "shell/game_manager.h"


