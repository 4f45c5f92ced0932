#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace platform {

// The extended attributes an access ACL and a default ACL are kept in (the kernel's POSIX ACL
// form: a version word, then entries of tag, permission and id).
inline constexpr const char *accessAclAttribute = "system.posix_acl_access";
inline constexpr const char *defaultAclAttribute = "system.posix_acl_default";

// Copies the extended attributes of the regular file or folder open at `from` onto the copy open
// at `to` (flistxattr, fgetxattr, fsetxattr), the access and default ACLs among them, each where
// the copy's file system takes it; an attribute it refuses is left out. With `dropInherited`, an
// ACL that `from` does not carry is taken off `to` (one it inherited from its folder's default
// ACL), so that the copy carries what the original did.
//
// Returns the permission bits the copy must be given: `mode` itself, or, where an access ACL could
// not be kept (or not read), `mode` narrowed by modeNarrowedToAcl, so that without the ACL no one
// may do more than the ACL let them.
mode_t copyExtendedAttributes(int from, int to, mode_t mode, bool dropInherited);

// The bits of `mode` (07777) that give no one more than the access ACL `acl` (the attribute's
// bytes) allowed: the owner keeps the owner's entry; the group bits are the owning group's entry
// within the mask, and no more than any named user's entry within the mask (a named user in the
// owning group got that entry, not the group's); the other bits no more than the other entry, nor
// than any named user's or named group's entry within the mask. The special bits stay. An ACL
// that cannot be read leaves the owner's bits alone.
mode_t modeNarrowedToAcl(const QByteArray &acl, mode_t mode);

} // namespace platform
