#include "ui/oneline.h"

#include "form/unshownvalues.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// A validator may rewrite the text it is given; the line editor then takes
// the new text in place of the old in one change, on every path text comes in by.
class OneLine : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        input = oneLine(input, &pos);
        return Acceptable;
    }
};

} // namespace

void holdOneLine(QLineEdit *line)
{
    line->setValidator(new OneLine(line));
}
