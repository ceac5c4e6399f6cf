// Argument checking and the one render.
#include "RenderCommand.hpp"

#include "Placement.hpp"
#include "WidgetTile.hpp"

#include <QImageWriter>
#include <QSaveFile>

namespace tw {
namespace {

// Checks the arguments one by one, stopping at the first bad one with a message and code 2, and
// renders after they have all passed. An option's value is the argument right after its name; a
// name that is missing or comes last gives an empty string, which run treats as not given. The
// choice and size go into a temporary placement, so the image gets its snapshot by the same path
// as a placed widget.
QString option(const QStringList& arguments, const QString& name) {
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

std::optional<WidgetKind::Id> kindNamed(const QString& name) {
    for (const WidgetKind& kind : WidgetKind::all()) {
        // The kind string must match exactly, while the display name matches in any letter case.
        if (name == QString::fromUtf8(kind.kind.data(), static_cast<qsizetype>(kind.kind.size())) ||
            name.compare(QString::fromUtf8(kind.displayName.data(), static_cast<qsizetype>(kind.displayName.size())),
                         Qt::CaseInsensitive) == 0) {
            return kind.id;
        }
    }
    return std::nullopt;
}

} // namespace

int RenderCommand::run(const QStringList& arguments, std::string& error) {
    const std::optional<WidgetKind::Id> kind = kindNamed(option(arguments, QStringLiteral("--kind")));
    if (!kind) {
        error = "--kind must name a widget kind (Ledger, Account, Trend, Metric or Balances)";
        return 2;
    }
    const WidgetKind& entry = WidgetKind::of(*kind);
    // The first family is the default, which requires each kind to list at least one.
    WidgetFamily family = entry.families.front();
    if (const QString name = option(arguments, QStringLiteral("--family")); !name.isEmpty()) {
        const std::optional<WidgetFamily> named = WidgetKind::familyFromName(name.toStdString());
        if (!named || !entry.supports(*named)) {
            error = "--family must be a size this kind offers";
            return 2;
        }
        family = *named;
    }
    const QString out = option(arguments, QStringLiteral("--out"));
    if (out.isEmpty()) {
        error = "--out must name the PNG file to write";
        return 2;
    }
    double scale = 2;
    if (const QString text = option(arguments, QStringLiteral("--scale")); !text.isEmpty()) {
        bool ok = false;
        scale = text.toDouble(&ok);
        // The range test is written as a negation so that NaN, which parses as a number but fails
        // both comparisons, is rejected too.
        if (!ok || !(scale >= 1 && scale <= 4)) {
            error = "--scale must be a number from 1 to 4";
            return 2;
        }
    }
    const QString appearance = option(arguments, QStringLiteral("--appearance"));
    if (!appearance.isEmpty() && appearance != QStringLiteral("light") && appearance != QStringLiteral("dark")) {
        error = "--appearance must be light or dark";
        return 2;
    }

    // The uid and position keep their defaults, since nothing on the way to the image uses them.
    Placement placement;
    placement.kind = *kind;
    placement.family = family;
    if (const QString choice = option(arguments, QStringLiteral("--choice")); !choice.isEmpty()) {
        placement.choice = choice.toStdString();
    }
    TimelineContext context;
    context.isPreview = arguments.contains(QStringLiteral("--preview"));
    if (const QString file = option(arguments, QStringLiteral("--snapshot")); !file.isEmpty()) {
        context.file = std::filesystem::path(file.toStdString());
    }
    // An omitted appearance passes false here, just as light does.
    const QImage image = WidgetTile::render(*kind, family, placement.snapshot(context),
                                            WidgetTile::fixedPalette(appearance == QStringLiteral("dark")), scale);
    QSaveFile file(out);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed encode
    // leaves an existing picture as it was.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        error = "could not write " + out.toStdString();
        return 1;
    }
    return 0;
}

} // namespace tw
