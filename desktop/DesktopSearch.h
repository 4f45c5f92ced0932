#pragma once

#include <QString>

#include "desktop/JXFileNode.h"

// The records, in their order, whose name contains text, letters compared without regard to case
// (other differences, accents among them, still count). Any thread.
JXFileNodeList filterRecordsByName(const JXFileNodeList &records, const QString &text);

// Which search result may still be applied. Each search takes a ticket when it starts; the shown
// list's owner notes every change of that list. A result applies only when no later search has
// started and the list has not changed since its own search started. Main thread only.
class DesktopSearchTickets
{
public:
    struct Ticket
    {
        quint64 search = 0;
        quint64 list = 0;
    };

    Ticket startSearch() { return { ++m_search, m_list }; }
    void shownListChanged() { ++m_list; }
    bool isCurrent(const Ticket &ticket) const
    {
        return ticket.search == m_search && ticket.list == m_list;
    }

private:
    quint64 m_search = 0;
    quint64 m_list = 0;
};
