# A web server on 127.0.0.1 for the stream tests, on a port the system picks, printed as the
# first line of the standard output. GET /finite/NAME sends FILE whole, with its length, as a
# server of files does; GET /endless/NAME sends FILE again and again without a length, as a
# radio does, until the client goes; any other path is 404 Not Found.
# Usage: stream_server.py FILE
import http.server
import socketserver
import sys

with open(sys.argv[1], "rb") as f:
    BODY = f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        if self.path.startswith("/finite/"):
            self.send_response(200)
            self.send_header("Content-Type", "audio/mpeg")
            self.send_header("Content-Length", str(len(BODY)))
            self.end_headers()
            self.wfile.write(BODY)
        elif self.path.startswith("/endless/"):
            self.send_response(200)
            self.send_header("Content-Type", "audio/mpeg")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(BODY)
            except (BrokenPipeError, ConnectionResetError):
                pass
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


with Server(("127.0.0.1", 0), Handler) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
