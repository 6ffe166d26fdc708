// The PDF export without its dialog: the page layout and the document
// written to memory, in the font registered at start.

#include "forms.h"
#include "paired.h"

#include "export/pdfdocument.h"
#include "export/pdffont.h"
#include "export/pdflayout.h"
#include "export/pdfwriter.h"

#include <QBuffer>

namespace {

QByteArray written(const PdfDocument &doc, const QString &family)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (!writePdf(doc, family, &buffer, &error))
        throw std::runtime_error(error.toStdString());
    return buffer.data();
}

QByteArray exported(const FormRecord &record, const QString &family)
{
    PdfDocument doc(pdfTextMeasure(family));
    layoutForm(doc, readerOf(record));
    return written(doc, family);
}

// The floor: one line in the same font through the same writer, the least
// that any export of the form costs.
QByteArray oneLine(const QString &family)
{
    PdfDocument doc(pdfTextMeasure(family));
    doc.setTitle(QStringLiteral("香港求职招聘申请表"));
    doc.setFontSize(20);
    doc.drawString(50, PdfDocument::A4_HEIGHT - 60, QStringLiteral("香港求职招聘申请表"));
    return written(doc, family);
}

void Export_Filled(benchmark::State &state)
{
    const QString family = pdfFamily();
    const FormRecord record = filledForm();
    againstFloor(
        state, [&] { return oneLine(family); }, [&] { return exported(record, family); });
    state.counters["pdf_bytes"] = exported(record, family).size();
}

// The floor is the filled form with its own short remarks; per_char_us is
// what each character of the long remarks adds.
void Export_Remarks(benchmark::State &state)
{
    const QString family = pdfFamily();
    const FormRecord filled = filledForm();
    const FormRecord remarks = withRemarks(int(state.range(0)));
    const PairedTimes total = againstFloor(
        state, [&] { return exported(filled, family); }, [&] { return exported(remarks, family); });
    state.counters["per_char_us"]
        = benchmark::Counter((total.subject - total.floor) * 1e6 / state.range(0), benchmark::Counter::kAvgIterations);
    state.counters["pdf_bytes"] = exported(remarks, family).size();
}

// Growth: the floor is the export with remarks a tenth as long; x_floor 10 is linear.
void Export_RemarksGrowth(benchmark::State &state)
{
    const QString family = pdfFamily();
    const FormRecord shorter = withRemarks(int(state.range(0)));
    const FormRecord longer = withRemarks(int(state.range(1)));
    againstFloor(
        state, [&] { return exported(shorter, family); }, [&] { return exported(longer, family); });
}

} // namespace

BENCHMARK(Export_Filled)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Export_Remarks)->Arg(1'000)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Export_RemarksGrowth)
    ->Args({1'000, 10'000})
    ->Args({10'000, 100'000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
