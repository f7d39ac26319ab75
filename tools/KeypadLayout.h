#pragma once
// Where the keypad tool lays its highlight for each key, in client pixels,
// matching the keys of the keypad picture drawn into its frame.

#include <QRect>
#include <optional>

namespace tavik {

inline constexpr int kKeypadWheelUp = 12;
inline constexpr int kKeypadWheelDown = 13;

// The highlight rectangle of a key index, or none for the wheel steps, index
// 15 and above and anything else that is not a key.
inline std::optional<QRect> KeypadKeyRect(int index)
{
    // (left, top, right, bottom), right and bottom exclusive. The middle row's
    // side keys are 30 px high, its centre key (index 14) 32 px.
    struct Edges {
        int index, left, top, right, bottom;
    };
    static constexpr Edges kKeys[] = {
        { 3, 95, 175, 127, 207 },
        { 4, 148, 175, 180, 207 },
        { 5, 201, 175, 233, 207 },
        { 6, 95, 227, 127, 257 },
        { 14, 148, 225, 180, 257 },
        { 7, 201, 227, 233, 257 },
        { 8, 95, 275, 127, 307 },
        { 9, 148, 275, 180, 307 },
        { 10, 201, 275, 233, 307 },
        { 11, 151, 99, 172, 122 },
    };
    for (const Edges& k : kKeys)
        if (k.index == index)
            return QRect(k.left, k.top, k.right - k.left, k.bottom - k.top);
    return std::nullopt;
}

} // namespace tavik
