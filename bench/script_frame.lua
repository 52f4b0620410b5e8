-- The frame of BM_ScriptFrame10000Instructions in Lua 5.4, the anchor the
-- interpreter is compared with: v3 counts to 2000 and v5 grows by 2 a
-- round, with the variables in a table (as the interpreter's variable
-- array) and as locals. Prints microseconds a frame (CPU), the median of
-- 5 runs of 500 frames.   lua5.4 bench/script_frame.lua
local function frame_table(v)
  v[3] = 0
  while v[3] < 2000 do
    v[3] = v[3] + 1
    v[5] = v[5] + 2
  end
end
local function frame_locals(v5)
  local v3 = 0
  while v3 < 2000 do
    v3 = v3 + 1
    v5 = v5 + 2
  end
  return v5
end
local function median(t) table.sort(t) return t[(#t + 1) // 2] end
local vt = {}
for i = 0, 127 do vt[i] = 0 end
local rt, rl = {}, {}
for r = 1, 5 do
  local t0 = os.clock()
  for i = 1, 500 do frame_table(vt) end
  rt[r] = (os.clock() - t0) / 500 * 1e6
  local v5 = 0
  t0 = os.clock()
  for i = 1, 500 do v5 = frame_locals(v5) end
  rl[r] = (os.clock() - t0) / 500 * 1e6
end
print(string.format("lua5.4 frame, table variables: %.1f us; locals: %.1f us", median(rt), median(rl)))
