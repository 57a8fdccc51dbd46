-- wrk script of bench/answers: each request searches for one word drawn at random from the
-- catalogue's words, listed one a line in the file named by BENCH_WORDS.
local words = {}

function init(args)
  for line in io.lines(os.getenv("BENCH_WORDS")) do words[#words + 1] = line end
  math.randomseed(os.time() + math.floor(os.clock() * 1e6))
end

function request()
  return wrk.format("GET", "/api/content?q=" .. words[math.random(#words)])
end
