From sender Tue Dec 22 10:00:00 2026 remote from mailhost
Date: Fri, 25 Dec 2026 09:28:20 +0000
To: user@example.org
Subject: [cm13] s-nail test
User-Agent: s-nail v14.9.24

Hello,
see the files.
