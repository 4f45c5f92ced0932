#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

struct Notification
{
    QString name;
    QObject *object = nullptr; // the sender, as the poster gives it
    QVariantMap userInfo;
};

// The default notification centre: observers register for a name, for any sender; a post calls
// every matching observer synchronously on the posting thread, in registration order.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // Returns a token for removeObserver. `observer` only groups registrations for removal.
    int addObserver(const void *observer, const QString &name, Handler handler);
    void removeObserver(const void *observer);
    void removeObserver(int token);
    void post(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = {});

private:
    struct Entry
    {
        int token;
        const void *observer;
        QString name;
        Handler handler;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    int m_nextToken = 1;
};

} // namespace platform
