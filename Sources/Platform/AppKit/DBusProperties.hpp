// The org.freedesktop.DBus.Properties side of an object of our own on the bus whose properties
// are all read-only: Get and GetAll answered from the object's current values, Set refused.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace tw {

inline constexpr const char* dbusPropertiesInterface = "org.freedesktop.DBus.Properties";

// Answers `message` (a call on the properties interface) from `properties`; false for a member
// that interface does not have.
bool answerReadOnlyProperties(const QDBusMessage& message, const QDBusConnection& connection,
                              const QVariantMap& properties);

// A plain D-Bus structure written or read field by field, in order: the body of the marshalling
// operators of our structures that hold no more than their fields.
template <typename... Fields> QDBusArgument& writeStructure(QDBusArgument& argument, const Fields&... fields) {
    argument.beginStructure();
    (argument << ... << fields);
    argument.endStructure();
    return argument;
}

template <typename... Fields> const QDBusArgument& readStructure(const QDBusArgument& argument, Fields&... fields) {
    argument.beginStructure();
    (argument >> ... >> fields);
    argument.endStructure();
    return argument;
}

} // namespace tw
