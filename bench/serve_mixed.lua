-- wrk script for `widget-host serve`: a rotation of routes, formats, zones and locales, or one route when
-- ROUTE is set ("small-png"). Each thread stops after REQUESTS/threads answers when REQUESTS is set. With
-- LANGUAGES ("en,ar,..."), each request also names the next of them as the device's language. EXCLUDE
-- ("format=") leaves out the routes whose path holds that text.
local widget = '{"current_streak": 12, "completed_streaks": [{"date": 733017600, "isStreakFreeze": false},' ..
  ' {"date": 733104000, "isStreakFreeze": true}, {"date": 733190400, "isStreakFreeze": false}]}'
local activity = '{"attributes": {"book_id": "b", "book_title": "The Quiet Art of Small Habits",' ..
  ' "did_hit_streak_today": true, "current_streak": 12}, "state": {"progress": 0.6}}'
local transition = activity:sub(1, -2) .. ', "previousState": {"progress": 0.2}}'

local routes = {
  ["small-png"] = {"/v1/widgets/DayStreakWidget/render?family=small&now=2024-03-30T09:00:00Z", widget},
  {"/v1/widgets/DayStreakWidget/timeline?time-zone=Europe/Berlin&locale=de_DE", widget},
  {"/v1/widgets/DayStreakWidget/render?family=medium&format=svg&time-zone=Asia/Tokyo&locale=ja_JP", widget},
  {"/v1/widgets/DayStreakWidget/render?family=medium&format=layout&time-zone=America/New_York", widget},
  {"/v1/widgets/DayStreakWidget/render?family=small&time-zone=Pacific/Apia&locale=fr_FR", widget},
  {"/v1/activities/FinishLessonActivityAttributes/render?presentation=lock-screen", activity},
  {"/v1/activities/FinishLessonActivityAttributes/render?presentation=expanded&format=pdf", activity},
  {"/v1/activities/FinishLessonActivityAttributes/render?presentation=compact-trailing&frames=4", transition},
  {"/v1/widgets/DayStreakWidget/render?family=small&scale=2&os-version=16.4", widget},
}

local threads = {}
function setup(thread)
  table.insert(threads, thread)
end

local counter, limit, only = 0, nil, nil
local languages = {}
function init(args)
  only = os.getenv("ROUTE")
  for language in (os.getenv("LANGUAGES") or ""):gmatch("[^,]+") do table.insert(languages, language) end
  local exclude = os.getenv("EXCLUDE")
  if exclude and exclude ~= "" then
    local kept = {}
    for _, route in ipairs(routes) do
      if not route[1]:find(exclude, 1, true) then table.insert(kept, route) end
    end
    for k = #routes, 1, -1 do routes[k] = nil end
    for k, route in ipairs(kept) do routes[k] = route end
  end
  local total = tonumber(os.getenv("REQUESTS") or "")
  if total then limit = math.ceil(total / tonumber(os.getenv("THREADS") or "1")) end
  wrk.headers["Content-Type"] = "application/json"
  wrk.method = "POST"
end

function request()
  counter = counter + 1
  local route = only and routes[only] or routes[(counter % #routes) + 1]
  local path = route[1]
  if #languages > 0 then
    -- Each route meets each language: the language moves on once per round of routes.
    local language = languages[(math.floor(counter / #routes) % #languages) + 1]
    path = path .. (path:find("?", 1, true) and "&" or "?") .. "languages=" .. language
  end
  return wrk.format(nil, path, nil, route[2])
end

local answered = 0
function response(status, headers, body)
  answered = answered + 1
  if status ~= 200 then io.stderr:write("status " .. status .. "\n") end
  if limit and answered >= limit then wrk.thread:stop() end
end
