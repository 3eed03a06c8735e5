#!/usr/bin/env python3
"""The include-rule check finds each forbidden include of a small tree, and only those.

    check_includes_test.py FIXTURE_TREE
"""

import contextlib
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

FIXTURE = None

# (file, line of its own include, forbidden kind, the chain of includes as written)
EXPECTED = [
    ("app/plays_cue.cpp", 3, "SDL", ["SDL2/SDL_mixer.h"]),
    ("dialogs/through_audio.cpp", 2, "SDL", ["audio/device.h", "SDL.h"]),
    ("basic/uses_window.cpp", 3, "wxWidgets", ["wx/string.h"]),
    ("common/through_audio.h", 2, "SDL", ["audio/device.h", "SDL.h"]),
    ("common/through_audio.h", 2, "espeak-ng", ["audio/device.h", "espeak-ng/speak_lib.h"]),
    ("dialogs/reads_settings.cpp", 1, "app/", ["app/settings.h"]),
    ("input/settings_user.cpp", 2, "app/", ["../app/settings.h"]),
    ("input/settings_user.cpp", 3, "basic/", ["basic/uses_common.h"]),
    ("tools/reaches_internals.cpp", 1, "basic/interpreter_core.h",
     ["basic/public.h", "interpreter_core.h"]),
]


class CheckIncludesTest(unittest.TestCase):
    def test_finds_direct_relative_and_indirect_includes_and_nothing_allowed(self):
        broken, checked = check_includes.check(FIXTURE)
        self.assertEqual(sorted(broken), sorted(EXPECTED))
        self.assertEqual(checked, 14)  # audio/ has no rules of its own here, so it is not counted

    def test_exit_status_and_message_name_the_file_line_and_chain(self):
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            status = check_includes.main(["check_includes.py", FIXTURE])
        self.assertEqual(status, 1)
        lines = output.getvalue().splitlines()
        self.assertIn("common/through_audio.h:2: common/ must never include SDL: "
                      "#include audio/device.h -> SDL.h", lines)
        self.assertIn("app/plays_cue.cpp:3: app/ must never include SDL: "
                      "#include SDL2/SDL_mixer.h", lines)
        self.assertIn("tools/reaches_internals.cpp:1: tools/ must never include "
                      "basic/interpreter_core.h: #include basic/public.h -> interpreter_core.h", lines)
        self.assertEqual(lines[-1], "9 forbidden include(s) in 14 files.")


if __name__ == "__main__":
    FIXTURE = sys.argv.pop(1)
    unittest.main()
