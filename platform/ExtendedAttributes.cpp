#include "platform/ExtendedAttributes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/xattr.h>

namespace platform {

namespace {

// Tags of the entries of an ACL as the kernel stores them.
constexpr quint16 aclUserObject = 0x01;
constexpr quint16 aclUser = 0x02;
constexpr quint16 aclGroupObject = 0x04;
constexpr quint16 aclGroup = 0x08;
constexpr quint16 aclMask = 0x10;
constexpr quint16 aclOther = 0x20;
constexpr quint32 aclVersion = 2;

// No attribute list or value of a real file comes near this (the kernel allows 64 KiB a value).
constexpr size_t attributeLimit = size_t(1) << 20;

quint32 littleEndianAt(const QByteArray &bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The names of the attributes of the item open at fd, each once; an item whose file system keeps
// none has none.
std::vector<QByteArray> attributeNames(int fd)
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = flistxattr(fd, buffer.data(), buffer.size());
        if (length >= 0) {
            std::vector<QByteArray> names;
            for (ssize_t at = 0; at < length;) {
                const size_t size = strnlen(buffer.data() + at, size_t(length - at));
                if (size > 0)
                    names.emplace_back(buffer.data() + at, qsizetype(size));
                at += ssize_t(size) + 1;
            }
            return names;
        }
        if (errno != ERANGE || buffer.size() >= attributeLimit)
            return {};
        buffer.resize(buffer.size() * 4);
    }
}

// The value of an attribute; false when the item has none of that name or it cannot be read
// (`missing` tells the first).
bool attributeValue(int fd, const char *name, QByteArray *value, bool *missing)
{
    *missing = false;
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = fgetxattr(fd, name, buffer.data(), buffer.size());
        if (length >= 0) {
            *value = QByteArray(buffer.data(), qsizetype(length));
            return true;
        }
        if (errno == ENODATA || errno == ENOTSUP) {
            *missing = true;
            return false;
        }
        if (errno != ERANGE || buffer.size() >= attributeLimit)
            return false;
        buffer.resize(buffer.size() * 4);
    }
}

} // namespace

mode_t modeNarrowedToAcl(const QByteArray &acl, mode_t mode)
{
    const mode_t special = mode & 07000;
    const mode_t owner = (mode >> 6) & 7;
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0 || littleEndianAt(acl, 0, 4) != aclVersion)
        return special | (mode & 0700);
    mode_t userObject = owner, groupObject = 0, other = 0, mask = 7;
    mode_t namedUsers = 7, namedGroups = 7;
    bool hasGroupObject = false, hasOther = false;
    for (qsizetype at = 4; at < acl.size(); at += 8) {
        const quint16 tag = quint16(littleEndianAt(acl, at, 2));
        const mode_t permissions = mode_t(littleEndianAt(acl, at + 2, 2)) & 7;
        switch (tag) {
        case aclUserObject:
            userObject = permissions;
            break;
        case aclUser:
            namedUsers &= permissions;
            break;
        case aclGroupObject:
            groupObject = permissions;
            hasGroupObject = true;
            break;
        case aclGroup:
            namedGroups &= permissions;
            break;
        case aclMask:
            mask = permissions;
            break;
        case aclOther:
            other = permissions;
            hasOther = true;
            break;
        default:
            return special | (mode & 0700); // a tag this reading does not know
        }
    }
    if (!hasGroupObject || !hasOther)
        return special | (mode & 0700);
    namedUsers &= mask;
    namedGroups &= mask;
    const mode_t group = groupObject & mask & namedUsers;
    const mode_t others = other & namedUsers & namedGroups;
    const mode_t narrowed = (userObject << 6) | (group << 3) | others;
    return special | (narrowed & mode & 0777);
}

mode_t copyExtendedAttributes(int from, int to, mode_t mode, bool dropInherited)
{
    std::vector<QByteArray> names = attributeNames(from);
    // Some file systems leave the ACLs out of the list: they are asked for by name all the same.
    for (const char *acl : { accessAclAttribute, defaultAclAttribute }) {
        if (std::find(names.begin(), names.end(), QByteArray(acl)) == names.end())
            names.emplace_back(acl);
    }
    mode_t result = mode;
    for (const QByteArray &name : names) {
        const bool isAccessAcl = name == accessAclAttribute;
        const bool isAcl = isAccessAcl || name == defaultAclAttribute;
        QByteArray value;
        bool missing = false;
        if (!attributeValue(from, name.constData(), &value, &missing)) {
            if (missing && isAcl && dropInherited)
                fremovexattr(to, name.constData());
            if (!missing && isAccessAcl)
                result = modeNarrowedToAcl(QByteArray(), result); // unknown: the owner's alone
            continue;
        }
        if (fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0
            && isAccessAcl)
            result = modeNarrowedToAcl(value, result);
    }
    return result;
}

} // namespace platform
