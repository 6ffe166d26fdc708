// Any bytes either parse or are refused with a description; a record that
// parsed is written again in both line-break styles and must read back as
// itself.

#include "storage/datafile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

[[noreturn]] void finding(const char *what)
{
    std::fprintf(stderr, "data file fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > std::size_t(std::numeric_limits<int>::max()))
        return 0;
    // Raw data, not a copy: a copy would end in a NUL that hides reads past the end.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));

    const FormRecord untouched = {{QStringLiteral("sentinel"), QStringLiteral("kept")}};
    FormRecord record = untouched;
    QString error;
    if (!parseRecord(bytes, &record, &error)) {
        if (error.isEmpty())
            finding("refused without a description");
        if (record != untouched)
            finding("refused, but changed the record");
        return 0;
    }

    for (const HostSystem system : {HostSystem::Other, HostSystem::Windows}) {
        const QByteArray written = serializeRecord(record, system);
        FormRecord again;
        if (!parseRecord(written, &again, &error))
            finding("what was written does not parse");
        if (again != record)
            finding("what was written parses to another record");
    }
    return 0;
}
