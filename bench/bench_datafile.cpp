// Serialising and parsing the data file. The floor is the UTF-8 conversion
// of the same text, which any writer or reader of the file must do.

#include "forms.h"
#include "paired.h"

namespace {

QByteArray utf8Of(const FormRecord &record)
{
    QByteArray bytes;
    for (const auto &[key, value] : record) {
        bytes += key.toUtf8();
        bytes += value.toUtf8();
    }
    return bytes;
}

FormRecord parsed(const QByteArray &bytes)
{
    FormRecord record;
    QString error;
    if (!parseRecord(bytes, &record, &error))
        throw std::runtime_error(error.toStdString());
    return record;
}

void DataFile_Serialise(benchmark::State &state)
{
    const FormRecord record = filledForm();
    againstFloor(
        state, [&] { return utf8Of(record); }, [&] { return serializeRecord(record); });
    state.counters["file_bytes"] = serializeRecord(record).size();
}

void DataFile_Parse(benchmark::State &state)
{
    const QByteArray bytes = serializeRecord(filledForm());
    againstFloor(
        state, [&] { return QString::fromUtf8(bytes); }, [&] { return parsed(bytes); });
}

// Growth: the floor is the same work on a form a tenth the size; x_floor 10 is linear.
void DataFile_SerialiseGrowth(benchmark::State &state)
{
    const FormRecord small = grownForm(state.range(0));
    const FormRecord large = grownForm(state.range(1));
    againstFloor(
        state, [&] { return serializeRecord(small); }, [&] { return serializeRecord(large); });
}

void DataFile_ParseGrowth(benchmark::State &state)
{
    const QByteArray small = serializeRecord(grownForm(state.range(0)));
    const QByteArray large = serializeRecord(grownForm(state.range(1)));
    againstFloor(
        state, [&] { return parsed(small); }, [&] { return parsed(large); });
}

} // namespace

BENCHMARK(DataFile_Serialise)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DataFile_Parse)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DataFile_SerialiseGrowth)->Args({1'000'000, 10'000'000})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DataFile_ParseGrowth)->Args({1'000'000, 10'000'000})->UseManualTime()->Unit(benchmark::kMillisecond);
