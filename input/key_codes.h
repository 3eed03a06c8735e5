// Key codes of the keys the key logic tells apart. The values are those the window's toolkit
// reports, so that its adapter hands a key event's code over unchanged and nothing here needs
// the toolkit; the adapter checks them against the toolkit's own constants when it compiles.
// A printable key's code is its character (upper case for letters).
#pragma once

namespace vornix::key {

inline constexpr int back = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;
inline constexpr int escape = 27;
inline constexpr int space = 32;
inline constexpr int del = 127;
inline constexpr int shift = 306;
inline constexpr int alt = 307;
inline constexpr int control = 308;
inline constexpr int end = 312;
inline constexpr int home = 313;
inline constexpr int left = 314;
inline constexpr int up = 315;
inline constexpr int right = 316;
inline constexpr int down = 317;
inline constexpr int f1 = 340;  // F2 … F12 follow without a gap
inline constexpr int f12 = 351;
inline constexpr int page_up = 366;
inline constexpr int page_down = 367;
inline constexpr int numpad_enter = 370;
inline constexpr int windows_left = 393;
inline constexpr int windows_right = 394;
inline constexpr int windows_menu = 395;

inline constexpr int function_key(int n) { return f1 + n - 1; }

}  // namespace vornix::key
