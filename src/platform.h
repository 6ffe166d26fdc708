#pragma once

#include <QtGlobal>

// The few places where Windows and other systems differ take a HostSystem
// parameter, so that the Windows branch can be exercised on any machine.
enum class HostSystem { Windows, Other };

constexpr HostSystem hostSystem()
{
#ifdef Q_OS_WIN
    return HostSystem::Windows;
#else
    return HostSystem::Other;
#endif
}
