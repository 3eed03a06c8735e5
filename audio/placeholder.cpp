// Keeps the audio library non-empty until its first sources exist.
namespace vornix {
void audio_library_anchor() {}
}  // namespace vornix
