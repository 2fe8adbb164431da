From sender Tue Dec 22 10:00:00 2026 remote from mailhost
Date: Fri, 25 Dec 2026 09:28:20 +0000
To: user@example.org
Subject: [cm12] s-nail test
User-Agent: s-nail v14.9.24


--=-=mpLXUTloNmmfRq5b6bfPQ3XAYE--JIb3KCes=-=

Hello,
see the files.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: data.json                                         
 
begin 644 data.jso
*>R)A(CH@,7T-"@``
`
end
