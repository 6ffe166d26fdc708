#pragma once

#include <QObject>

#include <functional>

/// Calls done once the first widget of the application has been painted.
/// Qt paints a window's whole widget tree in one pass, so done is called from
/// a zero timer, after that pass and its flush: the first frame is complete.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<void()> done, QObject *parent = nullptr);

    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_done;
    bool m_seen = false;
};
