From bob@example.com Mon Dec 21 09:15:00 2026 remote from gateway
Content-Type: multipart/mixed; boundary="------------7E21B0C9D3A5"
MIME-Version: 1.0
From: Bob <bob@example.com>
To: user@example.org
Subject: Photos and notes
Date: Mon, 21 Dec 2026 10:30:00 +0000

--------------7E21B0C9D3A5
Content-Type: text/plain; charset="us-ascii"
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit

Hi,

a picture and my notes.

Bob

--------------7E21B0C9D3A5
Content-Type: image/png; name="dot.png"
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename="dot.png"

iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgAAACAAFUok9dAAAA
AElFTkSuQmCC

--------------7E21B0C9D3A5
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit
Content-Type: text/plain; charset="us-ascii"; name="notes.txt"
Content-Disposition: attachment; filename="notes.txt"

Notes for the meeting:
- budget
- travel

--------------7E21B0C9D3A5--
