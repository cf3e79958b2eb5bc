// The password of the game's data archives.
#pragma once
#include <string>

// The archive password: the environment variable KOV_ARCHIVE_PASSWORD when set and not empty,
// else the build's setting. The text is a secret: callers hand it to the repository and never
// log or show it.
const std::string& GetArchivePassword();
