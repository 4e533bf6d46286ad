# shellcheck shell=bash
# The catalogue the end-to-end tests and their reference pictures share: twelve games, as full
# as the launcher's catalogue gets. Source it; write_twelve_games FILE writes MERRYMKR.DAT there.
TWELVE_GAMES=(
  "Space Raiders" 'C:\GAMES\RAIDERS.EXE'
  "Tunnel Runner" 'C:\GAMES\TUNNEL.EXE'
  "Pac Hunter" 'C:\PAC\PACHUNT.COM'
  "Frog Crossing" 'C:\GAMES\FROG.EXE'
  "Castle of Doom" 'D:\ADVENT\CASTLE.EXE'
  "Chess Master" 'C:\CHESS\CHESS.EXE'
  "Word Wizard" 'C:\KIDS\WORDS.EXE'
  "Number Munchers" 'C:\KIDS\MUNCH.EXE'
  "Star Pilot" 'C:\GAMES\PILOT.EXE'
  "Brick Breaker" 'C:\GAMES\BRICKS.COM'
  "Grand Prix" 'D:\RACING\GP.EXE'
  "Lemonade Stand" 'C:\KIDS\LEMON.EXE'
)

write_twelve_games() {
  local i
  : >"$1"
  for ((i = 0; i < ${#TWELVE_GAMES[@]}; i += 2)); do
    printf '%-30s%-30s' "${TWELVE_GAMES[i]}" "${TWELVE_GAMES[i + 1]}" >>"$1"
  done
}
