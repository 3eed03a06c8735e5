// Interactive mode: the conversational loop that executes the lines typed in the input
// field, the prompt that hands the field back, the line edit of EDIT, INPUT answered in the
// field, and the starters of a program run with the window's side of its start and end.
//
// Threads: the loop runs on a thread of its own for the window's life; INPUT runs on the
// thread executing BASIC (the loop's or the run thread); both reach the window only through
// post_to_frame. Their waits poll `closing_` so that closing the window can join them.
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <algorithm>
#include <deque>
#include <thread>

#include "app/my_frame.h"
#include "app/paths.h"
#include "app/settings.h"
#include "basic/errors.h"
#include "basic/program_line.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/text.h"
#include "input/input_field.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

using namespace std::chrono_literals;

// How often a wait looks whether the window is closing.
constexpr auto kClosingPoll = 20ms;

std::string value_text(const Value& value) {
    if (const auto* text = std::get_if<std::u32string>(&value)) return u32_to_utf8(*text);
    return u32_to_utf8(number_text_u32(std::get<double>(value)));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The line hand-over and the waits

void MyFrame::_store_input_result(std::optional<std::string> line) {
    std::lock_guard lock(input_lock);
    input_result = std::move(line);
}

std::optional<std::string> MyFrame::_take_input_result() {
    std::lock_guard lock(input_lock);
    std::optional<std::string> line = std::move(input_result);
    input_result.reset();
    return line;
}

std::optional<std::string> MyFrame::peek_input_result() {
    std::lock_guard lock(input_lock);
    return input_result;
}

void MyFrame::_set_conversational_pre_announce(std::optional<std::string> text) {
    std::lock_guard lock(input_lock);
    _conversational_pre_announce = std::move(text);
}

void MyFrame::_wait_speech(const std::shared_ptr<Event>& done,
                           std::optional<std::chrono::milliseconds> timeout) {
    const auto started = std::chrono::steady_clock::now();
    while (!done->wait(kClosingPoll)) {
        if (closing_) return;
        if (timeout && std::chrono::steady_clock::now() - started >= *timeout) return;
    }
}

// ---------------------------------------------------------------------------------------
// The conversational loop

void MyFrame::conversational_loop() {
    while (!startup_done_event.wait(kClosingPoll))
        if (closing_) return;
    for (auto slept = 0ms; slept < 500ms && !closing_; slept += kClosingPoll)
        std::this_thread::sleep_for(kClosingPoll);
    if (closing_) return;

    const bool startup_screen_shown = startup_screen_shown_;
    suppress_startup_ready = false;
    if (!is_post_update_restart && !startup_screen_shown) {
        OutputOptions options;
        options.nonblocking = _post_update_speech_guard.load();
        _display_output(format_message("%s\n%s", {get_app_name(), _("Ready")}), options);
    }
    post_to_frame([](MyFrame& f) { f._prepare_gui_for_conversational_input(false); });

    while (!closing_) {
        input_event.clear();
        while (!input_event.wait(kClosingPoll))
            if (closing_) return;
        if (closing_) return;
        // The line belongs to INPUT or to a line edit, or a program runs. The event is left
        // set for INPUT's own wait, which may not have woken yet (clearing it here would lose
        // the answer or the release); the loop looks again once INPUT has taken it or the
        // run is over.
        if (inline_input_active || interpreter_is_running) {
            while (input_event.is_set() && (inline_input_active || interpreter_is_running) &&
                   !closing_)
                std::this_thread::sleep_for(kClosingPoll);
            continue;
        }

        std::optional<std::string> command = _take_input_result();
        if (conversational_input_aborted) {
            conversational_input_aborted = false;
            // The wake-up of a released INPUT or line edit carries no line; a line the user
            // has typed since is a command like any other and is not dropped.
            if (!command) continue;
        }
        if (!command || command->empty()) {
            post_to_frame([](MyFrame& f) { f._prepare_gui_for_conversational_input(true); });
            continue;
        }

        const std::u32string upper = to_upper(strip(utf8_to_u32(*command)));
        const bool run_starting =
            upper == U"CONT" || upper == U"RUN" || upper.starts_with(U"RUN ");

        std::optional<std::string> pre_announce;
        {
            std::lock_guard lock(input_lock);
            pre_announce = std::move(_conversational_pre_announce);
            _conversational_pre_announce.reset();
        }
        if (pre_announce && !pre_announce->empty()) {
            auto done = std::make_shared<Event>();
            services_->tts_queue().put(SpeechRequest::speak_blocking(*pre_announce, 56, done));
            _wait_speech(done, 4000ms);
        }

        try {
            services_->interpreter().run_command(*command);
        } catch (const BasicShutdown&) {
            post_to_frame([](MyFrame& f) { f._quit_app_from_interpreter(); });
            return;
        } catch (const std::exception& error) {
            // BasicError texts are the user's; a failure of the C++ library is not told in
            // its own words.
            const auto* basic = dynamic_cast<const BasicError*>(&error);
            const std::string text =
                basic ? basic->message()
                      : (dynamic_cast<const std::bad_alloc*>(&error) ? _("Out of memory.")
                                                                     : _("Internal error."));
            post_to_frame([line = format_message(_("Error: %s"), {text}) + "\n"](MyFrame& f) {
                f.simple_append(line);
            });
        }
        if (closing_) return;

        if (services_->interpreter()._is_running) {
            interpreter_is_running = true;
        } else if (!(upper == U"RUN" || upper == U"CONT" || upper == U"GOTO" ||
                     upper == U"GOSUB" || upper.starts_with(U"RUN "))) {
            interpreter_is_running = false;
        }
        if (upper == U"CONT" && interpreter_is_running) continue;
        if (line_edit_mode) continue;
        const bool announce = !(run_starting || interpreter_is_running);
        post_to_frame([announce](MyFrame& f) { f._prepare_gui_for_conversational_input(announce); });
    }
}

// ---------------------------------------------------------------------------------------
// Prompts and modes (GUI thread)

void MyFrame::_prepare_gui_for_conversational_input(bool announce_ready) {
    if (suppress_startup_ready.exchange(false)) announce_ready = false;
    if (announce_ready) {
        simple_append(_("Ready") + "\n");
        speak(_("Ready"));
    }
    input_field->Clear();
    if (!interpreter_is_running) input_field->SetFocus();
    inline_input_active = false;
    line_edit_mode = false;
}

void MyFrame::_reset_to_conversational_mode(bool speak_mode) {
    active_mode = ActiveMode::conversational;
    conversational_mode_ = true;
    update_menu_state();
    _prepare_gui_for_conversational_input(true);
    if (speak_mode) speak(_("Interactive mode"));
}

void MyFrame::_announce_current_mode() {
    speak(active_mode == ActiveMode::conversational ? _("Interactive mode") : _("Editor mode"));
}

void MyFrame::_prepare_gui_for_line_edit(const std::string& line_text) {
    speak(line_text);
    post_to_frame([line_text](MyFrame& f) {
        f.input_field->ChangeValue(wxString::FromUTF8(line_text));
        // GTK selects an entry's whole text when it is given the focus, so the caret is put
        // at the end after focusing: typed keys then add to the line instead of replacing it.
        f.input_field->SetFocus();
        f.input_field->SetInsertionPointEnd();
    });
    // Set at once, on the caller's thread: the loop that executed EDIT reads line_edit_mode
    // as soon as the command returns.
    inline_input_active = true;
    line_edit_mode = true;
}

// ---------------------------------------------------------------------------------------
// INPUT answered in the input field (the thread executing BASIC, never the GUI thread)

std::vector<Value> MyFrame::_get_user_input(const std::optional<Value>& initial_prompt,
                                            const std::vector<InputVariable>& vars) {
    post_to_frame([](MyFrame& f) { f.input_field->Enable(); });
    std::vector<Value> result;
    size_t index = 0;
    std::deque<std::u32string> answers;
    std::optional<std::string> turn_prompt;
    if (initial_prompt) turn_prompt = value_text(*initial_prompt);

    inline_input_active = true;
    struct Restore {
        MyFrame& f;
        ~Restore() {
            f.inline_input_active = false;
            if (f.interpreter_is_running)
                f.post_to_frame([](MyFrame& frame) { frame.input_field->Disable(); });
        }
    } restore{*this};

    auto default_value = [&](size_t i) {
        return vars[i].is_string ? Value(std::u32string()) : Value(0.0);
    };
    auto store = [&](Value value) {
        result.push_back(std::move(value));
        ++index;
        turn_prompt.reset();
    };

    while (index < vars.size()) {
        if (answers.empty()) {
            const std::string prompt_text = turn_prompt ? *turn_prompt : _("Enter data");
            if (!prompt_text.empty()) {
                auto done = std::make_shared<Event>();
                services_->tts_queue().put(SpeechRequest::speak_blocking(
                    prompt_text, services_->interpreter().pitch_period.load(), done));
                _wait_speech(done);
            }
            post_to_frame([prompt_text](MyFrame& f) {
                f.simple_append(prompt_text);
                f.input_field->Clear();
                f.input_field->SetFocus();
            });
            input_event.clear();
            _store_input_result(std::nullopt);
            while (!input_event.wait(kClosingPoll) && !closing_) {
            }
            std::optional<std::string> line = _take_input_result();
            if (!line || closing_) break;
            const std::u32string trimmed = strip(utf8_to_u32(*line));
            if (trimmed.empty()) {
                store(default_value(index));
                continue;
            }
            for (auto& answer : split_input_answers(trimmed)) answers.push_back(std::move(answer));
        }
        std::u32string answer = std::move(answers.front());
        answers.pop_front();
        if (answer.empty()) {
            store(default_value(index));
        } else if (vars[index].is_string || reads_as_float(answer)) {
            store(Value(std::move(answer)));
        } else {
            OutputOptions options;
            options.pitch = services_->interpreter().pitch_period.load();
            _display_output(_("Please re-type"), options);
            answers.clear();
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Run starters. Only what typing RUN, CONT or a direct GOTO in the input field needs: the
// run thread and the window's state around it.

void MyFrame::_set_text_areas_enabled(bool enabled) {
    for (wxTextCtrl* area : {input_field, editor, output_text}) area->Enable(enabled);
}

void MyFrame::_reset_key_state() {
    {
        std::lock_guard lock(key_buffer_lock);
        last_key_pressed = std::u32string();
    }
    auto reset = [](MyFrame& f) { f.combo_keys.reset(); };
    // The arrow state belongs to the GUI thread's key handlers.
    if (wxThread::IsMain())
        reset(*this);
    else
        post_to_frame(reset);
}

void MyFrame::_start_run_thread(std::function<void()> body) {
    // The previous run has reported its end; its thread is finished or about to be.
    if (interpreter_thread.joinable()) interpreter_thread.join();
    interpreter_thread = std::thread([body = std::move(body)] {
        try {
            body();
        } catch (...) {
            // The run loop reports its own errors; nothing may escape a thread.
        }
    });
}

void MyFrame::_trigger_run_from_thread(std::optional<int64_t> start_line) {
    post_to_frame([start_line](MyFrame& f) { f.run_program(start_line); });
}

void MyFrame::run_program(std::optional<int64_t> start_line) {
    if (virtual_screen_active) {
        _play_invalid_key_sound();
        return;
    }
    if (interpreter_is_running) {
        // F1 during a run interrupts it.
        try {
            services_->interpreter().stop();
        } catch (...) {
        }
        services_->pause_event().set();
        if (Event* interrupt = owner_tts_interrupt_event()) interrupt->set();
        input_event.set();
        program_was_interrupted = true;
        program_is_paused_by_user = false;
        return;
    }
    const std::string program_text = editor->GetValue().utf8_string();
    if (is_blank(program_text)) {
        notify(_("Program is empty.") + "\n");
        post_to_frame([](MyFrame& f) { f._prepare_gui_for_conversational_input(); });
        return;
    }
    if (read_setting(services_->settings(), setting::announce_running_on_start)) {
        const std::string running = _("Running");
        post_to_frame([running](MyFrame& f) { f.simple_append(running + "\n"); });
        auto done = std::make_shared<Event>();
        services_->tts_queue().put(SpeechRequest::speak_blocking(running, 56, done));
        done->wait(std::chrono::duration<double>(0.5));
    }
    _mode_before_run = active_mode;
    interpreter_is_running = true;
    post_to_frame([](MyFrame& f) { f.update_menu_state(); });
    _set_text_areas_enabled(false);
    if (inline_input_active) {
        conversational_input_aborted = true;
        input_event.set();
        std::this_thread::sleep_for(50ms);
        inline_input_active = false;
        line_edit_mode = false;
    }
    SetFocus();
    program_was_interrupted = false;

    std::vector<VornixBasicLine> lines;
    bool reuse = false;
    {
        std::lock_guard lock(services_->interpreter().state_mutex);
        if (_interpreter_last_loaded_text && *_interpreter_last_loaded_text == program_text &&
            !services_->interpreter().program_lines.empty()) {
            reuse = true;
            for (const auto& [number, line] : services_->interpreter().program_lines)
                if (number >= 0) lines.push_back(line);
        }
    }
    if (!reuse) {
        for (auto& line : text_to_lines(utf8_to_u32(program_text)))
            if (line.line_number && *line.line_number >= 0) lines.push_back(std::move(line));
        if (lines.empty()) {
            interpreter_is_running = false;
            post_to_frame([](MyFrame& f) { f.update_menu_state(); });
            _set_text_areas_enabled(true);
            notify(_("Nothing to run: No numbered lines found in the editor."));
            return;
        }
        _interpreter_last_loaded_text = program_text;
    }
    try {
        services_->interpreter().reset();
        services_->interpreter().load_program(lines);
    } catch (const BasicError& error) {
        // A program too large for the emulated memory.
        interpreter_is_running = false;
        post_to_frame([](MyFrame& f) { f.update_menu_state(); });
        _set_text_areas_enabled(true);
        notify(error.message());
        return;
    }

    if (start_line) {
        std::optional<int64_t> index;
        {
            std::lock_guard lock(services_->interpreter().state_mutex);
            int64_t i = 0;
            for (const auto& entry : services_->interpreter().program_lines) {
                if (entry.first == *start_line) index = i;
                ++i;
            }
        }
        if (!index) {
            interpreter_is_running = false;
            const std::string text = format_message(_("ERROR: Line %s does not exist."),
                                                    {std::to_string(*start_line)});
            post_to_frame([text](MyFrame& f) { f.simple_append(text + "\n"); });
            auto done = std::make_shared<Event>();
            services_->tts_queue().put(SpeechRequest::speak_blocking(text, 56, done));
            done->wait(std::chrono::duration<double>(3.0));
            post_to_frame([](MyFrame& f) {
                f._set_interpreter_running_state_on_main_thread(false, "error");
            });
            return;
        }
        services_->interpreter().current_line_idx = *index;
    } else {
        services_->interpreter().current_line_idx = 0;
    }
    post_to_frame([](MyFrame& f) { f.output_text->Clear(); });
    _reset_key_state();
    services_->interpreter().is_running = true;
    interpreter_is_running = true;
    _start_run_thread([this] { services_->interpreter()._run_execution_loop(); });
}

void MyFrame::continue_program() {
    if (!services_->interpreter().cont_is_possible) {
        _display_output(_("Can't continue."), {});
        if (conversational_mode_) _display_output(_("Ready"), {});
        return;
    }
    _enter_running_state_and_start([this] { services_->interpreter().resume_execution(); });
}

void MyFrame::_start_execution_from_current_pos() {
    _enter_running_state_and_start([this] { services_->interpreter()._run_execution_loop(); });
}

// CONT and a direct GOTO/GOSUB: the window goes into the running state, every pending input
// is dropped, and `body` runs on a new run thread.
void MyFrame::_enter_running_state_and_start(std::function<void()> body) {
    program_was_interrupted = false;
    interpreter_is_running = true;
    post_to_frame([](MyFrame& f) {
        f.update_menu_state();
        f._set_text_areas_enabled(false);
        f.input_field->Clear();
        f.SetFocus();
    });
    input_event.clear();
    _store_input_result(std::nullopt);
    conversational_input_aborted = false;
    inline_input_active = false;
    line_edit_mode = false;
    _reset_key_state();
    _start_run_thread(std::move(body));
}

void MyFrame::_set_interpreter_running_state_on_main_thread(bool state,
                                                           std::optional<std::string> reason) {
    interpreter_is_running = state;
    if (close_after_stop) {
        close_after_stop = false;
        Close();
        return;
    }
    if (state) {
        update_menu_state();
        return;
    }
    if (reason == "interrupted" && inline_input_active) {
        inline_input_active = false;
        input_event.set();
    }

    std::string shown, spoken;
    if (reason == "ended" || reason == "new" || reason == "error") {
        shown = spoken = _("Ready");
    } else if (reason == "interrupted") {
        std::string interrupt_text = _("Program interrupted by user.");
        {
            std::lock_guard lock(services_->interpreter().state_mutex);
            const int64_t idx = services_->interpreter().current_line_idx;
            if (idx >= 0 && idx < static_cast<int64_t>(services_->interpreter().program_lines.size())) {
                auto it = std::next(services_->interpreter().program_lines.begin(), idx);
                interrupt_text = format_message(_("Program interrupted at line %s."),
                                                {std::to_string(it->first)});
            }
        }
        shown = format_message("%s\n%s", {interrupt_text, _("Ready")});
        spoken = format_message("%s %s", {interrupt_text, _("Ready")});
    }

    const std::string after_run_action = read_setting(services_->settings(), setting::after_run_action);
    if (read_setting(services_->settings(), setting::set_conversational_after_run) ||
        after_run_action == "conversational")
        active_mode = ActiveMode::conversational;
    else
        active_mode = _mode_before_run;
    conversational_mode_ = active_mode == ActiveMode::conversational;
    program_was_interrupted = false;
    inline_input_active = false;
    update_menu_state();

    // The closing line ends with a line break, so that what follows starts a line of its own.
    if (!shown.empty()) simple_append(shown + "\n");
    if (!spoken.empty()) {
        if ((reason == "ended" || reason == "new") && after_run_action == "close") {
            auto done = std::make_shared<Event>();
            services_->tts_queue().put(SpeechRequest::speak_blocking(spoken, 56, done));
            std::weak_ptr<MyFrame*> token = alive_;
            std::thread([done, token] {
                done->wait(std::chrono::duration<double>(5.0));
                post_to_gui([token] {
                    if (auto self = token.lock()) (*self)->Close();
                });
            }).detach();
            return;
        }
        // The start-up screens (application menu, catalogue) come with their subsystems;
        // until then "Ready" is spoken as after any other end.
        speak(spoken);
    }
    _set_text_areas_enabled(true);
    input_field->Clear();
    if (active_mode == ActiveMode::editor)
        editor->SetFocus();
    else
        input_field->SetFocus();
}

}  // namespace vornix
