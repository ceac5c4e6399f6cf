// The recap's media library's one exported function: the application finds it by name after
// loading the library.
#include "Features/Wrapped/Media/Module/WrappedSoundOutput.hpp"
#include "Features/Wrapped/Media/Module/WrappedVideoEncoder.hpp"
#include "Features/Wrapped/Media/WrappedMediaModule.hpp"

namespace tw::detail {
namespace {

class Module final : public RecapMediaModule {
public:
    std::unique_ptr<RecapVideoEncoder> openVideo(const std::filesystem::path& path,
                                                 const RecapVideoSettings& settings) const override {
        return std::make_unique<WrappedVideoEncoder>(path, settings);
    }
    std::unique_ptr<RecapSoundOutput> makeSound(std::vector<int16_t> interleaved) const override {
        return WrappedSoundOutput::make(std::move(interleaved));
    }
};

} // namespace
} // namespace tw::detail

extern "C" __attribute__((visibility("default"))) const tw::detail::RecapMediaModule* tallywick_recap_media_v1() {
    static const tw::detail::Module module;
    return &module;
}
