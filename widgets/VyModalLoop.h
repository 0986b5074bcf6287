#pragma once

#include <QObject>

// The kit's modal loops (message boxes, the colour dialog, modal dialogs)
// announce themselves here. Layers that must hold work while a user answers
// subscribe to the two signals: the program connects the document library's
// render and pump blockers at start-up, so the kit itself knows nothing of
// the engine. Loops nest; every sModalLoopStarted is followed by exactly one
// sModalLoopEnded.
class VyModalLoopNotifier : public QObject
{
    Q_OBJECT

public:
    static VyModalLoopNotifier *instance();

    // The number of modal loops running now.
    int depth() const { return m_depth; }

signals:
    void sModalLoopStarted();
    void sModalLoopEnded();

private:
    friend class VyModalLoopGuard;
    VyModalLoopNotifier() = default;

    int m_depth = 0;
};

// Announces one modal loop for its lifetime.
class VyModalLoopGuard
{
public:
    VyModalLoopGuard();
    ~VyModalLoopGuard();
    Q_DISABLE_COPY(VyModalLoopGuard)
};
