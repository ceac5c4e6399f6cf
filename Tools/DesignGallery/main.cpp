// DesignGallery --out DIR [--scale N] [--only TEXT]: renders every scene (or those whose view and
// state name contain TEXT) in the light and the dark palette into DIR, at 2x unless told otherwise.
#include "SceneList.hpp"
#include "SceneRenderer.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "Foundation/Clock.hpp"
#include "GalleryModel.hpp"
#include "Support/Catalogue/SampleData.hpp"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QStyleFactory>
#include <QTextStream>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--out"));
    if (at < 0 || at + 1 >= args.size()) {
        err << "usage: DesignGallery --out DIR\n";
        return 2;
    }
    const QString out = args.at(at + 1);
    double scale = 2.0;
    if (const qsizetype given = args.indexOf(QStringLiteral("--scale")); given >= 0 && given + 1 < args.size()) {
        bool read = false;
        const double value = args.at(given + 1).toDouble(&read);
        if (!read || value < 1 || value > 4) {
            err << "DesignGallery: --scale takes a number from 1 to 4\n";
            return 2;
        }
        scale = value;
    }
    QString only;
    if (const qsizetype given = args.indexOf(QStringLiteral("--only")); given >= 0 && given + 1 < args.size()) {
        only = args.at(given + 1);
    }
    if (!QDir().mkpath(out)) {
        err << "DesignGallery: cannot create " << out << "\n";
        return 1;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    // Renders show views at rest; a scene that wants a motion mid-way asks for it itself.
    tw::AccessibilitySettings::setReduceMotionOverride(true);

    // The sample set fixes its dates when it is first built: build it at the gallery's moment, so
    // every scene drawn from it reads the same days, feed times and expiries on every run.
    {
        const tw::Clock::ScopedOverride pinned(tw::gallery::galleryNow());
        (void)tw::SampleData::states(tw::gallery::galleryNow());
    }

    int written = 0;
    const tw::gallery::SceneList scenes = tw::gallery::allScenes();
    for (const auto& scene : scenes.scenes()) {
        if (!only.isEmpty() && !QString::fromStdString(scene.view + "-" + scene.state).contains(only)) {
            continue;
        }
        for (auto appearance : {tw::gallery::Appearance::light, tw::gallery::Appearance::dark}) {
            if (!tw::gallery::SceneRenderer::render(scene, appearance, out, scale)) {
                err << "DesignGallery: cannot write " << QString::fromStdString(scene.view + "-" + scene.state)
                    << " into " << out << "\n";
                return 1;
            }
            ++written;
        }
    }
    QTextStream(stdout) << "DesignGallery: wrote " << written << " images into " << out << "\n";
    return 0;
}
