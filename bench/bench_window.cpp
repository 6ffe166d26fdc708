// Validation, and the window's submit and import of the filled form with
// the data file on disk.

#include "forms.h"
#include "paired.h"

#include "ui/mainwindow.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

std::unique_ptr<MainWindow> filledWindow(const QString &appDir)
{
    auto window = std::make_unique<MainWindow>(appDir);
    for (const auto &[key, value] : filledForm())
        window->_set(key, value);
    return window;
}

// The floor reads every field once, as any check of the whole form must.
void Validation_Filled(benchmark::State &state)
{
    const FieldReader valueOf = readerOf(filledForm());
    againstFloor(
        state,
        [&] {
            QStringList values;
            for (const FieldSpec &f : ALL_FIELDS)
                values << valueOf(f.key);
            return values;
        },
        [&] { return validateForm(valueOf); });
}

void Validation_Window(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto window = filledWindow(dir.path());
    againstFloor(
        state,
        [&] {
            QStringList values;
            for (const FieldSpec &f : ALL_FIELDS)
                values << window->_get(f.key);
            return values;
        },
        [&] { return window->_validate(); });
}

// The floor writes the same bytes into the same folder with a plain QFile.
void Window_Save(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto window = filledWindow(dir.path());
    const QByteArray bytes = serializeRecord(filledForm());
    const QString floorPath = dir.filePath(QStringLiteral("floor.json"));
    againstFloor(
        state, [&] { plainWrite(floorPath, bytes); }, [&] { window->_save(); });
    if (!QFile::exists(window->DATA_FILE))
        state.SkipWithError("submit wrote no data file");
}

// The floor reads the data file's bytes with a plain QFile.
void Window_Load(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto window = filledWindow(dir.path());
    QString error;
    if (!writeDataFile(window->DATA_FILE, serializeRecord(filledForm()), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    againstFloor(
        state,
        [&] {
            QFile file(window->DATA_FILE);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        },
        [&] { window->_load(); });
}

} // namespace

BENCHMARK(Validation_Filled)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Validation_Window)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Window_Save)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Window_Load)->UseManualTime()->Unit(benchmark::kMicrosecond);
