#include "platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

int NotificationCenter::addObserver(const void *observer, const QString &name, Handler handler)
{
    std::lock_guard lock(m_mutex);
    const int token = m_nextToken++;
    m_entries.push_back({ token, observer, name, std::move(handler) });
    return token;
}

void NotificationCenter::removeObserver(const void *observer)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [observer](const Entry &e) { return e.observer == observer; });
}

void NotificationCenter::removeObserver(int token)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [token](const Entry &e) { return e.token == token; });
}

void NotificationCenter::post(const QString &name, QObject *object, const QVariantMap &userInfo)
{
    // Handlers run outside the lock, so that one may register or post in turn.
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry &e : m_entries) {
            if (e.name == name)
                handlers.push_back(e.handler);
        }
    }
    const Notification notification { name, object, userInfo };
    for (const Handler &handler : handlers)
        handler(notification);
}

} // namespace platform
