#!/usr/bin/python3
"""Runs the chat service stand-in on 127.0.0.1.

Prints exactly one line, "listening on http://127.0.0.1:PORT", once it accepts connections,
then serves until killed or until --lifetime seconds have passed.
"""

import argparse
import asyncio
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from aiohttp import web  # noqa: E402

from standin.app import build_app, set_base_url  # noqa: E402

HOST = "127.0.0.1"


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="port to listen on; 0 picks a free one")
    parser.add_argument("--lifetime", type=float, default=None,
                        help="stop by itself after this many seconds")
    parser.add_argument("--test-control", action="store_true",
                        help="mount the /_test/ control endpoints")
    parser.add_argument("--school-domain", default=None,
                        help="e-mail domain whose addresses must confirm a code (default school.test)")
    parser.add_argument("--country", default=None, help="country that /api/geo reports (default US)")
    parser.add_argument("--demo", action="store_true", help="start with a little demo data")
    parser.add_argument("--lenient", action="store_true",
                        help="take requests of any form (for trying the program by hand)")
    parser.add_argument("--base-path", default="",
                        help="serve everything below this path, e.g. /chat (the base address has a path)")
    return parser.parse_args(argv)


async def serve(args) -> None:
    if args.base_path and (not args.base_path.startswith("/") or args.base_path.rstrip("/") == ""):
        raise SystemExit("--base-path must begin with / and name a folder")
    app, notes = build_app(test_control=args.test_control, school_domain=args.school_domain,
                           country=args.country, demo=args.demo, strict=not args.lenient,
                           base_path=args.base_path)
    runner = web.AppRunner(app, access_log=None, handle_signals=False)
    await runner.setup()
    site = web.TCPSite(runner, HOST, args.port, shutdown_timeout=2)
    await site.start()
    port = runner.addresses[0][1]
    set_base_url(app, f"http://{HOST}:{port}")
    sys.stdout.write(f"listening on http://{HOST}:{port}{args.base_path.rstrip('/')}\n")
    sys.stdout.flush()
    for note in notes:
        print(note, file=sys.stderr, flush=True)

    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        loop.add_signal_handler(sig, stop.set)
    try:
        await asyncio.wait_for(stop.wait(), timeout=args.lifetime)
    except asyncio.TimeoutError:
        pass
    await runner.cleanup()


def main(argv=None) -> int:
    args = parse_args(sys.argv[1:] if argv is None else argv)
    asyncio.run(serve(args))
    return 0


if __name__ == "__main__":
    sys.exit(main())
