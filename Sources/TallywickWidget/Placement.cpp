// Placements: their selections and timelines, and their file.
#include "Placement.hpp"

#include "Foundation/FileManager.hpp"
#include "Support/Widget/WidgetIntents.hpp"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

namespace tw {
namespace {

// Turns saved placements into widget content and moves them to and from a JSON file. A placement
// stores just the id of its choice; selection wraps that id in the intent its kind expects, and
// timeline and snapshot build on the result. load and save use the same keys, so a change to one
// needs the same change in the other. File errors do not leave this code as exceptions: load
// answers with an empty list and save with false.
constexpr std::size_t maximumFileSize = 1024 * 1024;

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

Selection Placement::selection() const {
    switch (WidgetKind::of(kind).configuration) {
    case WidgetConfiguration::none:
        return {};
    case WidgetConfiguration::tag:
        return LedgerIntent{choice ? std::optional(TagEntity{*choice}) : std::nullopt}.selection();
    case WidgetConfiguration::account:
        // The two empty strings fill the entity's other fields, as a placement keeps no more than
        // the id.
        return AccountIntent{choice ? std::optional(AccountEntity{*choice, "", ""}) : std::nullopt}.selection();
    case WidgetConfiguration::figure:
        return FigureIntent{choice ? std::optional(FigureEntity{*choice, "", ""}) : std::nullopt}.selection();
    }
    return {};
}

Timeline Placement::timeline(const TimelineContext& context) const {
    if (WidgetKind::of(kind).configuration == WidgetConfiguration::none) {
        Timeline made;
        // The provider answers through a callback that writes to a local by reference, so this
        // relies on the callback running before getTimeline returns.
        StaticTimelineProvider{}.getTimeline(context, [&made](Timeline timeline) { made = std::move(timeline); });
        return made;
    }
    return Timelines::timeline(selection(), context.file);
}

SnapshotEntry Placement::snapshot(const TimelineContext& context) const {
    // A preview ignores both the choice and the file in the context.
    return context.isPreview ? Timelines::previewEntry() : Timelines::entry(selection(), context.file);
}

std::optional<std::filesystem::path> Placement::defaultFile(const Environment& environment) {
    if (const std::optional<std::filesystem::path> directory = configurationDirectory(environment)) {
        return *directory / "widget-placements.json";
    }
    return std::nullopt;
}

std::vector<Placement> Placement::load(const std::filesystem::path& file) {
    std::vector<Placement> placements;
    std::optional<std::string> bytes;
    try {
        // The limit passed is one byte above the maximum, so the check below can tell a file of
        // exactly 1,048,576 bytes, which is accepted, from a longer one.
        bytes = readFile(file, maximumFileSize + 1);
    } catch (const std::exception&) {
        return placements;
    }
    if (!bytes || bytes->size() > maximumFileSize) {
        return placements;
    }
    // Malformed JSON gives a null document, whose object and array are empty, so the loop runs
    // zero times and needs no separate error check.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(*bytes));
    for (const QJsonValue& item : document.object().value(QStringLiteral("widgets")).toArray()) {
        const QJsonObject object = item.toObject();
        const std::optional<WidgetKind::Id> kind =
            WidgetKind::fromKindString(object.value(QStringLiteral("kind")).toString().toStdString());
        const std::optional<WidgetFamily> family =
            WidgetKind::familyFromName(object.value(QStringLiteral("family")).toString().toStdString());
        const QString uid = object.value(QStringLiteral("uid")).toString();
        // Kind and family are tested before they are dereferenced. A rejected entry is skipped
        // alone and the others still load.
        if (!kind || !family || !WidgetKind::of(*kind).supports(*family) || uid.isEmpty()) {
            continue;
        }
        Placement placement;
        placement.uid = uid.toStdString();
        placement.kind = *kind;
        placement.family = *family;
        // Testing for a string keeps a missing choice absent instead of turning it into an empty
        // id.
        if (const QJsonValue choice = object.value(QStringLiteral("choice")); choice.isString()) {
            placement.choice = choice.toString().toStdString();
        }
        // A missing or non-numeric coordinate becomes 0, so it does not cost the user the widget.
        placement.x = object.value(QStringLiteral("x")).toInt();
        placement.y = object.value(QStringLiteral("y")).toInt();
        placements.push_back(std::move(placement));
    }
    return placements;
}

bool Placement::save(const std::filesystem::path& file, const std::vector<Placement>& placements) {
    QJsonArray widgets;
    for (const Placement& placement : placements) {
        QJsonObject object{{QStringLiteral("uid"), QString::fromStdString(placement.uid)},
                           {QStringLiteral("kind"), text(WidgetKind::of(placement.kind).kind)},
                           {QStringLiteral("family"), text(WidgetKind::familyName(placement.family))},
                           {QStringLiteral("x"), placement.x},
                           {QStringLiteral("y"), placement.y}};
        // An absent choice is left out of the object, which load reads back as absent.
        if (placement.choice) {
            object.insert(QStringLiteral("choice"), QString::fromStdString(*placement.choice));
        }
        widgets.append(object);
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("widgets"), widgets}}).toJson();
    try {
        // The folder has to exist before the file can be written into it. An exception from either
        // step becomes false.
        createPrivateDirectories(file.parent_path());
        writeAtomically(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), 0600);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace tw
