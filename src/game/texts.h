#ifndef ADIVINA_GAME_TEXTS_H_
#define ADIVINA_GAME_TEXTS_H_

// Every text the game writes, byte for byte; "\n" is one line end. Spaces
// count: scripts that drive the game match on these exact bytes. So do the
// words run together, "unvalor" and "Porfavor": they are the game's own
// spelling, kept on purpose, not typos to mend.
namespace texts {

inline constexpr char opening_1[] = "Yo he pensado unvalor entre 1 y 1000. \n";
inline constexpr char opening_2[] = "Puedes acertar mi numero?\n";
// Followed by a line end with a flush.
inline constexpr char opening_3[] = "Porfavor, escribe tu primer numero.";
inline constexpr char prompt[] = "? ";
inline constexpr char low_hint[] =
    "El valor es demasiado bajo. Intenta de nuevo\n? ";
inline constexpr char high_hint[] =
    "El valor es muy alto. Porfavor, intenta de nuevo..\n? ";
inline constexpr char congratulation[] = "\nEXCELENTE! LO LOGRASTE!\n";
inline constexpr char replay_question[] = "Quieres jugar de nuevo?(s o n)? ";

}  // namespace texts

#endif  // ADIVINA_GAME_TEXTS_H_
