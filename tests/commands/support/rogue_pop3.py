# A misbehaving POP3 server for the mail check's tests, over TLS (pop3s) on
# 127.0.0.1: it logs any user in and answers LIST and TOP the way the mode
# says. Prints its port once it listens; stops by itself after two minutes.
#   endless-list  a LIST answer that never ends
#   junk-list     a LIST answer with two well-formed lines among junk
#   huge-subject  one message whose Subject is 20 MB long
import socket
import ssl
import sys
import threading
import time

cert, key, mode = sys.argv[1], sys.argv[2], sys.argv[3]
deadline = time.monotonic() + 120
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)


def serve(conn):
    try:
        s = ctx.wrap_socket(conn, server_side=True)
        s.settimeout(30)
        f = s.makefile("rb")
        s.sendall(b"+OK ready\r\n")
        while time.monotonic() < deadline:
            line = f.readline(1000)
            if not line:
                return
            words = line.strip().split(b" ")
            cmd = words[0].upper()
            if cmd == b"CAPA":
                s.sendall(b"+OK\r\nUSER\r\nTOP\r\n.\r\n")
            elif cmd in (b"USER", b"PASS"):
                s.sendall(b"+OK\r\n")
            elif cmd == b"LIST" and mode == "endless-list":
                s.sendall(b"+OK\r\n")
                n = 1
                while time.monotonic() < deadline:
                    s.sendall(b"".join(b"%d 100\r\n" % (n + i) for i in range(1000)))
                    n += 1000
                return
            elif cmd == b"LIST" and mode == "junk-list":
                s.sendall(b"+OK 2 messages\r\n1 100\r\njunk\r\n\r\n-3 5\r\n2 abc\r\n 4 7\r\n0 12\r\n"
                          b"2 200\r\n5\r\n3 4 5\r\n.\r\n")
            elif cmd == b"LIST":
                s.sendall(b"+OK\r\n1 100\r\n.\r\n")
            elif cmd == b"TOP" and mode == "huge-subject":
                s.sendall(b"+OK\r\nFrom: Alice <alice@example.org>\r\nSubject: " + b"x" * (20 * 1024 * 1024) +
                          b"\r\n\r\n.\r\n")
            elif cmd == b"TOP":
                number = words[1] if len(words) > 1 else b"?"
                s.sendall(b"+OK\r\nFrom: Alice <alice@example.org>\r\nSubject: Note " + number + b"\r\n\r\n.\r\n")
            elif cmd == b"QUIT":
                s.sendall(b"+OK bye\r\n")
                return
            else:
                s.sendall(b"-ERR unknown\r\n")
    except (OSError, ssl.SSLError):
        pass
    finally:
        conn.close()


srv = socket.socket()
srv.bind(("127.0.0.1", 0))
srv.listen(8)
srv.settimeout(1)
print(srv.getsockname()[1], flush=True)
while time.monotonic() < deadline:
    try:
        c, _ = srv.accept()
    except socket.timeout:
        continue
    threading.Thread(target=serve, args=(c,), daemon=True).start()
