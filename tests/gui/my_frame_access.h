// The main window's widgets and window state as the GUI tests read and drive them: MyFrame
// keeps them private, and this accessor is the one friend that reaches them.
#pragma once

#include "app/my_frame.h"

namespace vornix {

class MyFrameTestAccess {
public:
    explicit MyFrameTestAccess(MyFrame& frame)
        : editor(frame.editor),
          output_text(frame.output_text),
          input_field(frame.input_field),
          key_sink(frame.key_sink),
          output_area_(frame.output_area_),
          active_mode(frame.active_mode),
          key_echo(frame.key_echo),
          pronunciation_map(frame.pronunciation_map),
          sound_request_observer(frame.sound_request_observer),
          about_box(frame.about_box),
          _startup_modal_dlg(frame._startup_modal_dlg),
          _editor_dirty(frame._editor_dirty) {}

    wxTextCtrl*& editor;
    wxTextCtrl*& output_text;
    wxTextCtrl*& input_field;
    RunKeySink*& key_sink;
    std::shared_ptr<OutputAreaView>& output_area_;
    ActiveMode& active_mode;
    KeyEcho& key_echo;
    PronunciationMap& pronunciation_map;
    std::function<void(const SoundRequest&)>& sound_request_observer;
    wxDialog*& about_box;
    wxWindow*& _startup_modal_dlg;
    bool& _editor_dirty;
};

// The accessor of `frame`'s parts: parts(frame).editor, parts(frame).input_field, ...
inline MyFrameTestAccess parts(MyFrame* frame) { return MyFrameTestAccess(*frame); }

}  // namespace vornix
