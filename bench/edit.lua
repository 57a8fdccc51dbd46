-- wrk script of bench/http's editors: each connection saves the same article over and over, as
-- the demo user whose token is in BENCH_TOKEN.
wrk.method = "PUT"
wrk.body = '{"title":"Benchmark edit","summary":"Saved in a loop.",' ..
  '"body":"Saved by the benchmark, again and again.","status":"published","badges":["bench"]}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("BENCH_TOKEN")
