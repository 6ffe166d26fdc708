#pragma once

#include <QString>

/// The program's folder, the same however the program was started (by an
/// absolute or relative path, through PATH, through a symbolic link to the
/// program or to a folder on its way): the folder of the executable itself,
/// symbolic links resolved. Needs the application object.
QString applicationDir();
